// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pipeline.h"

std::atomic<int> Pipeline::busyCount_ = 0;

Pipeline::Pipeline(QObject *parent) : QObject(parent)
{
    // One thread: an older request gives way at its next poll, and the
    // requests queued behind it are dropped before they start.
    pool_.setMaxThreadCount(1);
}

Pipeline::~Pipeline()
{
    if (token_)
        token_->request();
    pool_.clear();
    pool_.waitForDone();
    if (busy_)
        --busyCount_;
}

std::shared_ptr<rt::CancelToken> Pipeline::begin()
{
    pool_.clear();
    if (token_)
        token_->request();
    token_ = std::make_shared<rt::CancelToken>();
    ++generation_;
    if (!busy_) {
        busy_ = true;
        ++busyCount_;
        emit started();
    }
    return token_;
}

void Pipeline::end()
{
    if (!busy_)
        return;
    busy_ = false;
    --busyCount_;
    emit finished();
}

void Pipeline::cancel()
{
    if (!busy_)
        return;
    pool_.clear();
    token_->request();
    ++generation_;
    end();
    emit cancelled();
}
