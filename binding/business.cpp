#include "business.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "escpos.h"
#include "escpos_renderer.h"
#include "ports.h"
#include "print_jobs.h"
#include "wifi_renderer.h"

namespace {

Napi::Object initModule(Napi::Env env, Napi::Object exports) { return Business::Init(env, exports); }

napi_value moduleRegisterCallback(napi_env env, napi_value exports) {
    return Napi::RegisterModule(env, exports, initModule);
}

napi_module businessModule = {
    1,                       // nm_version
    0,                       // nm_flags
    "business.node",         // nm_filename: the module's name, not a path of the build machine
    moduleRegisterCallback,  // nm_register_func
    "business",              // nm_modname
    nullptr,                 // nm_priv
    {nullptr, nullptr, nullptr, nullptr},
};

// A renderer's C-heap buffer, released with free on every exit.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using HeapBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

}  // namespace

// Registers the module while the file is loaded, before any call reaches it.
extern "C" void registerBusinessModule(void) { napi_module_register(&businessModule); }

// Node looks this up whenever the registration above is not at hand: on
// every load after the environment that first loaded the module has ended
// (a worker thread, say), since the initialisers run only once per process.
// Without node_api_module_get_api_version_v1 beside it, Node gives the module
// Node-API version 8, as it does for the registered one.
extern "C" NAPI_MODULE_EXPORT napi_value NAPI_MODULE_INITIALIZER(napi_env env, napi_value exports) {
    return moduleRegisterCallback(env, exports);
}

#if defined(_MSC_VER)
#pragma section(".CRT$XCU", read)
extern "C" __declspec(dllexport,
                      allocate(".CRT$XCU")) void (*_register_business_)(void) = registerBusinessModule;
#else
__attribute__((constructor)) static void runRegisterBusinessModule(void) { registerBusinessModule(); }
#endif

Napi::FunctionReference& Business::constructor(Napi::Env env) {
    auto* ref = env.GetInstanceData<Napi::FunctionReference>();
    if (ref == nullptr) {
        ref = new Napi::FunctionReference();
        env.SetInstanceData(ref);  // deleted with the environment
    }
    return *ref;
}

Napi::Object Business::Init(Napi::Env env, Napi::Object exports) {
    Napi::HandleScope scope(env);

    Napi::Function func = DefineClass(
        env, "Business",
        {
            InstanceMethod("generateEscPosCommands", &Business::generateEscPosCommands, napi_default),
            InstanceMethod("generateWifiCommands", &Business::generateWifiCommands, napi_default),
            InstanceMethod("generateOpenMoneyBoxCommand", &Business::generateOpenMoneyBoxCommand,
                           napi_default),
            InstanceMethod("GetDeviceList", &Business::GetDeviceList, napi_default),
            InstanceMethod("DisConnect", &Business::DisConnect, napi_default),
            InstanceMethod("PrintRaw", &Business::PrintRaw, napi_default),
        });

    Napi::FunctionReference& slot = constructor(env);
    slot = Napi::Persistent(func);
    slot.SuppressDestruct();

    exports.Set("Business", func);
    return exports;
}

Business::Business(const Napi::CallbackInfo& info) : Napi::ObjectWrap<Business>(info) {}

Napi::Value Business::generateOpenMoneyBoxCommand(const Napi::CallbackInfo& info) {
    int len = 0;
    CommandBuffer cmd(EscPos::drawerKick(len));
    return Napi::Buffer<char>::Copy(info.Env(), cmd.get(), static_cast<size_t>(len));
}

// Memory that runs out in a render (the argument texts, their JSON documents,
// the texts of the receipt, its layout, its barcodes, QR codes and picture,
// its output) ends the call as a render that fails does, with "error result":
// never a receipt that lacks a part, never another error. Everything held is
// released on the way out.
Napi::Value Business::generateEscPosCommands(const Napi::CallbackInfo& info) try {
    Napi::Env env = info.Env();
    if (info.Length() < 3) throw Napi::TypeError::New(env, "params length error");
    if (!info[0].IsString() || !info[1].IsString() || !info[2].IsNumber()) {
        throw Napi::TypeError::New(env, "error params");
    }
    const std::string templateJson = info[0].As<Napi::String>().Utf8Value();
    const std::string dataJson = info[1].As<Napi::String>().Utf8Value();
    const int paperWidth = info[2].As<Napi::Number>().Int32Value();

    unsigned char* imageData = nullptr;
    int imageLen = 0;
    int threshold = 150;
    if (info.Length() >= 4) {
        // Read in place; a value that is not a typed array throws here.
        Napi::Buffer<unsigned char> image = info[3].As<Napi::Buffer<unsigned char>>();
        imageData = image.Data();
        imageLen = static_cast<int>(image.Length());
    }
    if (info.Length() == 5) threshold = info[4].As<Napi::Number>().Int32Value();

    int outLen = 0;
    HeapBuffer out(
        generateWithTemplate(templateJson, dataJson, paperWidth, imageData, imageLen, threshold, outLen));
    if (!out) throw Napi::TypeError::New(env, "error result");
    return Napi::Buffer<unsigned char>::Copy(env, out.get(), static_cast<size_t>(outLen));
} catch (const std::bad_alloc&) {
    throw Napi::TypeError::New(info.Env(), "error result");
}

// Running out of memory as for the receipt above.
Napi::Value Business::generateWifiCommands(const Napi::CallbackInfo& info) try {
    Napi::Env env = info.Env();
    if (info.Length() < 4) throw Napi::TypeError::New(env, "params length error");
    if (!info[0].IsString() || !info[1].IsString() || !info[2].IsNumber() || !info[3].IsNumber()) {
        throw Napi::TypeError::New(env, "error params");
    }
    const std::string markup = generateWifiCommandsWithTemplate(
        info[0].As<Napi::String>().Utf8Value(), info[1].As<Napi::String>().Utf8Value(),
        info[2].As<Napi::Number>().Int32Value(), info[3].As<Napi::Number>().Int32Value());
    // By its byte count: a FeiE barcode holds NUL bytes. A text longer than
    // a JavaScript string can hold is a render that fails, like an output
    // past what a Buffer can hold.
    napi_value result = nullptr;
    if (napi_create_string_utf8(env, markup.data(), markup.size(), &result) != napi_ok) {
        throw Napi::TypeError::New(env, "error result");
    }
    return Napi::Value(env, result);
} catch (const std::bad_alloc&) {
    throw Napi::TypeError::New(info.Env(), "error result");
}

Napi::Value Business::GetDeviceList(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    std::list<DeviceRecord> devices;
    if (info.Length() > 0) {
        if (!info[0].IsString()) throw Napi::TypeError::New(env, "error params");
        std::string kind = info[0].ToString().Utf8Value();
        if (kind == "USB") {
            enumerateDevices(devices, &GUID_DEVINTERFACE_USB_DEVICE);
        } else if (kind == "LPT" || kind == "COM") {
            GUID classes[16];
            DWORD required = 0;
            if (SetupDiClassGuidsFromNameA(kind.c_str(), classes, 16, &required)) {
                enumerateDevices(devices,
                                 kind == "LPT" ? &GUID_DEVINTERFACE_PARCLASS : &GUID_DEVINTERFACE_COMPORT);
            }
        } else {
            throw Napi::TypeError::New(env, "Wrong type, must be Usb or Ports");
        }
    } else {
        enumerateDevices(devices, &GUID_DEVINTERFACE_USB_DEVICE);
    }

    Napi::Array result = Napi::Array::New(env, devices.size());
    uint32_t index = 0;
    for (const DeviceRecord& device : devices) {
        Napi::Object entry = Napi::Object::New(env);
        entry.Set("path", Napi::String::New(env, device.path));
        entry.Set("name", Napi::String::New(env, device.name));
        entry.Set("desc", Napi::String::New(env, device.desc));
        entry.Set("service", Napi::String::New(env, device.service));
        result.Set(index++, entry);
    }
    return result;
}

Napi::Value Business::DisConnect(const Napi::CallbackInfo& info) {
    return Napi::Boolean::New(info.Env(), true);
}

void Business::PrintRaw(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    if (info.Length() < 2) throw Napi::TypeError::New(env, "params length error");
    if (!info[0].IsString() || !info[1].IsBuffer()) throw Napi::TypeError::New(env, "error params");
    std::string path = info[0].ToString().Utf8Value();
    Napi::Buffer<char> data = info[1].As<Napi::Buffer<char>>();
    // The bytes are copied before this returns; the outcome shows on stdout
    // only. The environment stays alive until the job has ended.
    if (!writeToPort(path, data.Data(), data.Length(), print_jobs::started(env))) print_jobs::forgotten(env);
}
