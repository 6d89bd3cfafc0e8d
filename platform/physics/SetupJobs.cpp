#include "platform/physics/SetupJobs.h"

#include <utility>

namespace racer {

SetupJobs::~SetupJobs() {
    // The world finishes its jobs before it takes anything apart; this only makes sure no work
    // is left running on what goes with the jobs if it did not.
    for (Job& job : jobs) crew.Wait(job.task);
}

void SetupJobs::Start(std::function<void()> work, std::function<void()> done, bool worthAThread) {
    if (worthAThread) {
        if (SetupCrew::Ticket task = crew.Post(work)) {
            jobs.push_back({std::move(task), std::move(done)});
            return;
        }
        // No thread to be had (one core, or a limit on threads): the work is done here instead.
    }
    work();
    done();
}

void SetupJobs::Finish() {
    if (jobs.empty()) return;
    std::vector<Job> finished;
    finished.swap(jobs);
    std::exception_ptr failure;
    std::vector<bool> failed(finished.size(), false);
    for (std::size_t i = 0; i < finished.size(); ++i)
        if (std::exception_ptr e = crew.Wait(finished[i].task)) {
            failed[i] = true;
            if (!failure) failure = e;
        }
    for (std::size_t i = 0; i < finished.size(); ++i)
        if (!failed[i]) finished[i].done();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace racer
