// The JavaScript class Business: the module's only entry point.
#pragma once

#include <napi.h>

class Business : public Napi::ObjectWrap<Business> {
public:
    static Napi::Object Init(Napi::Env env, Napi::Object exports);
    explicit Business(const Napi::CallbackInfo& info);

    // The class of the calling environment. One reference per environment,
    // released by that environment's own teardown, so a worker thread that
    // loads the module never touches the main thread's reference.
    static Napi::FunctionReference& constructor(Napi::Env env);

private:
    Napi::Value generateEscPosCommands(const Napi::CallbackInfo& info);
    Napi::Value generateWifiCommands(const Napi::CallbackInfo& info);
    Napi::Value generateOpenMoneyBoxCommand(const Napi::CallbackInfo& info);
    Napi::Value GetDeviceList(const Napi::CallbackInfo& info);
    Napi::Value DisConnect(const Napi::CallbackInfo& info);
    void PrintRaw(const Napi::CallbackInfo& info);
};
