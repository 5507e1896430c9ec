// SPDX-License-Identifier: GPL-3.0-or-later
// Work that runs on a thread of its own, the newest request winning: each
// request runs on what it captured, a newer one asks the older to stop at its
// next row or stage and drops its result, and the newest result comes back to
// the GUI thread by a queued call. The GUI thread only blits what comes back.
#pragma once

#include "runtime/cancel.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class Pipeline : public QObject {
    Q_OBJECT
public:
    explicit Pipeline(QObject *parent);
    // Asks the running request to stop and waits for it.
    ~Pipeline() override;

    // Runs work on the pipeline's thread and then done on the GUI thread
    // with its result, unless a newer request or cancel() came first. work
    // polls the token it is given and may raise rt::Cancelled.
    template <typename Result>
    void start(std::function<Result(const rt::CancelToken &)> work, std::function<void(Result &)> done)
    {
        const auto token = begin();
        const quint64 generation = generation_;
        pool_.start([this, token, generation, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<std::optional<Result>>();
            if (!token->requested()) {
                try {
                    result->emplace(work(*token));
                } catch (const rt::Cancelled &) {
                } catch (const std::exception &) {
                    // Work says its own failures in its result; anything else
                    // leaves the pictures on show as they were.
                }
            }
            // Posted to the object, which outlives its pool's threads.
            QMetaObject::invokeMethod(
                this,
                [this, generation, result, done] {
                    if (generation != generation_)
                        return;
                    end();
                    if (*result)
                        done(**result);
                },
                Qt::QueuedConnection);
        });
    }

    // The running request stops; nothing it made is shown.
    void cancel();

    bool busy() const { return busy_; }
    // Of the running request, 0 to 1; -1 before it says.
    double progress() const { return token_ ? token_->progress() : -1.0; }

    // Pipelines of the program with work under way, for whoever waits for
    // every picture to be up to date.
    static int busyCount() { return busyCount_.load(); }

signals:
    // From idle to busy, and back (a result shown, or cancelled).
    void started();
    void finished();
    void cancelled();

private:
    std::shared_ptr<rt::CancelToken> begin();
    void end();

    QThreadPool pool_;
    std::shared_ptr<rt::CancelToken> token_;
    quint64 generation_ = 0;
    bool busy_ = false;
    static std::atomic<int> busyCount_;
};
