// SPDX-License-Identifier: GPL-3.0-or-later
// What the laboratory's windows read: the map on show, the surface and how
// it is imaged, the recovery's sources and noise, the orientations recovered
// and how they are integrated. Each window writes what it owns and observes
// the rest; the changes of one pass of the event loop reach the observers
// once, at its end, in the order the pictures depend on each other.
#pragma once

#include "app/shownmap.h"
#include "figures/description.h"
#include "heights/integrate.h"
#include "probe/probe.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The surface on show: its heights and how the surface window was asked for it.
struct SurfaceChoice {
    std::shared_ptr<const surface::HeightField> field;
    figures::SurfaceOptions options; // the name or file, N, k, cast shadows
    QString name;                    // "vase", or the file's base name
};

// What the recovery window was asked for: FewestSources to MostSources sources.
struct RecoveryChoice {
    recovery::SourceList sources = recovery::StartSources;
    double noise = 0;
    uint32_t seed = 1;
    bool quantize = false;
};

// The orientations the recovery window has on show, with what they came from.
struct RecoveredShape {
    std::shared_ptr<const surface::HeightField> field;
    recovery::StereoInputs inputs;
    std::shared_ptr<const recovery::StereoImages> images;
    std::shared_ptr<const recovery::Recovery> result;
};

class Session : public QObject {
    Q_OBJECT
public:
    // The probe's inputs for the map on show, as the main window gives them.
    using Probing = std::function<probe::ProbeInputs()>;
    Session(Probing probing, QObject *parent);
    ~Session() override;

    // The map: none before the first completed one.
    const ShownMap *map() const { return map_ ? &*map_ : nullptr; }
    void setMap(const ShownMap &map);
    probe::ProbeInputs probing() const { return probing_(); }
    // The map's source in degrees, as its fields gave it.
    recovery::SourceAngles mapSource() const;

    const SurfaceChoice &surface() const { return surface_; }
    void setSurface(SurfaceChoice surface);
    // The stem of the surface's figures' names: velinora-vase-glossy-30-20.
    QString surfaceStem() const;

    // The recovery's inputs; each new map sets the first source to its own.
    const RecoveryChoice &recoveryChoice() const { return recovery_; }
    void setRecoveryChoice(const RecoveryChoice &choice);
    // The whole of what a recovery of the surface on show is made from;
    // none before a map and a surface.
    std::optional<recovery::StereoInputs> stereoInputs() const;

    const std::optional<RecoveredShape> &recovered() const { return recovered_; }
    void setRecovered(std::optional<RecoveredShape> recovered);

    recovery::Integration integration() const { return integration_; }
    bool fromTrueGradients() const { return fromTrue_; }
    void setIntegration(recovery::Integration method, bool fromTrueGradients);

    // Changes waiting for the end of the pass: of this session, of any.
    bool pending() const { return pending_ != 0; }
    static int pendingCount() { return pendingCount_; }

signals:
    void mapChanged();
    void surfaceChanged();
    void recoveryChoiceChanged();
    void recoveredChanged();
    void integrationChanged();

private:
    enum Change : unsigned { Map = 1, Surface = 2, Recovery = 4, Recovered = 8, Integration = 16 };
    void changed(Change what);
    void emitPending();

    Probing probing_;
    std::optional<ShownMap> map_;
    SurfaceChoice surface_;
    RecoveryChoice recovery_;
    std::optional<RecoveredShape> recovered_;
    recovery::Integration integration_ = recovery::DefaultIntegration;
    bool fromTrue_ = false;
    unsigned pending_ = 0;
    static int pendingCount_;
};
