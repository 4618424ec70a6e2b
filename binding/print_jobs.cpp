// One thread-safe function per environment carries the end of each print job
// from its writer thread to the environment's own thread. It is ref'd while
// the environment has jobs pending, so the event loop (the process, or a
// worker) does not end under them, and unref'd when none is left; exiting the
// process stays immediate. Node frees a thread-safe function when its
// environment is torn down, whatever other threads still hold, so the
// teardown marks the environment gone under a lock that every writer thread
// takes to pass on news: news of a job that ends later reaches nobody, and
// the job itself is finished all the same.
#include "print_jobs.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

class EnvJobs {
public:
    explicit EnvJobs(napi_env env) : env_(env) {}

    void start(napi_threadsafe_function tsfn) { tsfn_ = tsfn; }

    // JavaScript thread.
    void add() {
        if (pending_++ == 0) check(napi_ref_threadsafe_function(env_, tsfn_));
    }
    void remove() {
        if (pending_ > 0 && --pending_ == 0) napi_unref_threadsafe_function(env_, tsfn_);
    }

    // Writer thread: asks the JavaScript thread to count a job out.
    void tell() {
        std::lock_guard<std::mutex> lock(lock_);
        if (tsfn_ != nullptr) napi_call_threadsafe_function(tsfn_, nullptr, napi_tsfn_nonblocking);
    }

    // The environment is being torn down; its thread-safe function goes.
    void gone() {
        std::lock_guard<std::mutex> lock(lock_);
        tsfn_ = nullptr;
    }

    void check(napi_status status) const {
        if (status != napi_ok) throw Napi::Error::New(env_);
    }

private:
    const napi_env env_;
    std::mutex lock_;                          // guards tsfn_ against the teardown
    napi_threadsafe_function tsfn_ = nullptr;  // null once the environment is gone
    size_t pending_ = 0;                       // JavaScript thread only
};

// Per environment; an environment leaves when it is torn down. Never
// destroyed: writer threads may still be running while the process exits.
struct Environments {
    std::mutex lock;  // the JavaScript threads of several environments meet here
    std::unordered_map<napi_env, std::shared_ptr<EnvJobs>> jobs;
};

Environments& environments() {
    static Environments* instance = new Environments();
    return *instance;
}

void onJobEnded(napi_env env, napi_value, void* context, void*) {
    if (env != nullptr)
        static_cast<EnvJobs*>(context)->remove();  // null: the queue is being emptied at teardown
}

void onTeardown(napi_env env, void* data, void*) {
    static_cast<EnvJobs*>(data)->gone();
    std::lock_guard<std::mutex> lock(environments().lock);
    environments().jobs.erase(env);
}

std::shared_ptr<EnvJobs> jobsOf(Napi::Env env) {
    Napi::String name = Napi::String::New(env, "PrintRaw");
    std::shared_ptr<EnvJobs> jobs;
    {
        std::lock_guard<std::mutex> lock(environments().lock);
        auto found = environments().jobs.find(env);
        if (found != environments().jobs.end()) return found->second;
        jobs = std::make_shared<EnvJobs>(env);
        environments().jobs.emplace(env, jobs);
    }
    napi_threadsafe_function tsfn = nullptr;
    napi_status status = napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, jobs.get(),
                                                         onTeardown, jobs.get(), onJobEnded, &tsfn);
    if (status != napi_ok) {
        std::lock_guard<std::mutex> lock(environments().lock);
        environments().jobs.erase(env);
        jobs->check(status);
    }
    jobs->start(tsfn);
    jobs->check(napi_unref_threadsafe_function(env, tsfn));
    return jobs;
}

}  // namespace

namespace print_jobs {

JobEnded started(Napi::Env env) {
    std::shared_ptr<EnvJobs> jobs = jobsOf(env);
    JobEnded ended = [jobs] { jobs->tell(); };
    jobs->add();
    return ended;
}

void forgotten(Napi::Env env) { jobsOf(env)->remove(); }

}  // namespace print_jobs
