#pragma once

#include <memory>
#include <system_error>
#include <thread>

// Starts the worker on a detached thread of its own, marked running and holding a reference of
// its client, which the thread gives back when the worker ends. When no thread can be made the
// worker is not running and the reference is given back at once.
template <class tClient, class tWorker>
bool PXStartDetachedWorker(tClient& client, const std::shared_ptr<tWorker>& worker,
                           void (*run)(std::shared_ptr<tWorker>))
{
    worker->running = true;
    client.AddRef();
    try
    {
        std::thread(run, worker).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        worker->running = false;
        client.Release();
        return false;
    }
}
