// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

#include <QFileInfo>

// Keeps the state the windows share and tells them of changes in batches. Setters store their
// value and pass a Change bit to changed, which gathers the bits in pending_ and queues one
// emitPending; that sends one signal for each bit set. pendingCount_ counts the sessions with such
// a call queued, one per session however many bits wait.
int Session::pendingCount_ = 0;

Session::Session(Probing probing, QObject *parent) : QObject(parent), probing_(std::move(probing)) {}

Session::~Session()
{
    // Qt drops a queued call to a destroyed object, so emitPending would no longer lower the
    // count.
    if (pending_)
        --pendingCount_;
}

void Session::setMap(const ShownMap &map)
{
    map_ = map;
    // The recovery's first source is the map's.
    recovery_.sources[0] = mapSource();
    changed(Map);
}

recovery::SourceAngles Session::mapSource() const
{
    if (!map_)
        return recovery::StartSources[0];
    return {map_->sourceDegrees[0], map_->sourceDegrees[1]};
}

void Session::setSurface(SurfaceChoice surface)
{
    surface_ = std::move(surface);
    changed(Surface);
}

QString Session::surfaceStem() const
{
    QString stem = map_ ? map_->stem : QStringLiteral("velinora");
    // Needs the hyphen: velinora-glossy with vase becomes velinora-vase-glossy, while the bare
    // velinora stays as it is.
    stem.replace(QStringLiteral("velinora-"), QStringLiteral("velinora-%1-").arg(surface_.name));
    return stem;
}


void Session::setRecoveryChoice(const RecoveryChoice &choice)
{
    recovery_ = choice;
    changed(Recovery);
}

std::optional<recovery::StereoInputs> Session::stereoInputs() const
{
    if (!map_ || !surface_.field)
        return std::nullopt;
    const RecoveryChoice &choice = recovery_;
    recovery::StereoInputs in;
    in.model = map_->figure.inputs.model;
    in.s = map_->figure.inputs.specularFraction;
    in.n = map_->figure.inputs.peakSharpness;
    in.sources = choice.sources;
    in.noise = choice.noise;
    in.seed = choice.seed;
    in.quantize = choice.quantize;
    return in;
}

void Session::setRecovered(std::optional<RecoveredShape> recovered)
{
    recovered_ = std::move(recovered);
    changed(Recovered);
}

void Session::setIntegration(recovery::Integration method, bool fromTrueGradients)
{
    if (method == integration_ && fromTrueGradients == fromTrue_)
        return;
    integration_ = method;
    fromTrue_ = fromTrueGradients;
    changed(Integration);
}

void Session::changed(Change what)
{
    // setMap then setSurface take pending_ from 0 to 1 to 3 with one call queued.
    if (!pending_) {
        QMetaObject::invokeMethod(this, &Session::emitPending, Qt::QueuedConnection);
        ++pendingCount_;
    }
    pending_ |= what;
}

void Session::emitPending()
{
    // Cleared before the signals go out, so a setter called from a slot queues another pass.
    const unsigned what = pending_;
    pending_ = 0;
    --pendingCount_;
    if (what & Map)
        emit mapChanged();
    if (what & Surface)
        emit surfaceChanged();
    if (what & Recovery)
        emit recoveryChoiceChanged();
    if (what & Recovered)
        emit recoveredChanged();
    if (what & Integration)
        emit integrationChanged();
}
