#include "platform/physics/SetupJobs.h"

#include <system_error>
#include <utility>

namespace racer {

SetupJobs::~SetupJobs() {
    // The world finishes its jobs before it takes anything apart; this only makes sure no
    // thread is left running if it did not.
    for (auto& job : jobs)
        if (job->thread.joinable()) job->thread.join();
}

void SetupJobs::Start(std::function<void()> work, std::function<void()> done, bool worthAThread) {
    if (worthAThread && ThreadsHelp()) {
        auto job = std::make_unique<Job>();
        Job* slot = job.get();
        slot->work = std::move(work);
        slot->done = std::move(done);
        try {
            slot->thread = std::thread([slot] {
                try {
                    slot->work();
                } catch (...) {
                    slot->failure = std::current_exception();
                }
                slot->work = nullptr;  // what the work owned is let go here, not on the world's thread
            });
            jobs.push_back(std::move(job));
            return;
        } catch (const std::system_error&) {
            // No thread to be had (a limit on threads): the work is done here instead.
            work = std::move(slot->work);
            done = std::move(slot->done);
        }
    }
    work();
    done();
}

bool SetupJobs::ThreadsHelp() {
    // With one core a thread only takes turns with the world's: nothing to gain. (The count is
    // read from the system at each ask: once is enough.)
    static const bool help = std::thread::hardware_concurrency() != 1;
    return help;
}

void SetupJobs::Finish() {
    if (jobs.empty()) return;
    for (auto& job : jobs) job->thread.join();
    std::vector<std::unique_ptr<Job>> finished;
    finished.swap(jobs);
    std::exception_ptr failure;
    for (auto& job : finished) {
        if (job->failure) {
            if (!failure) failure = job->failure;
            continue;
        }
        job->done();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace racer
