// SPDX-License-Identifier: GPL-3.0-or-later
// Long core work stops when asked: the recovery at its next row, the
// integration between its stages; unasked, the token changes nothing.
#include "heights/integrate.h"
#include "runtime/cancel.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <gtest/gtest.h>

namespace {

// Checks both sides of a cancel token: one already asked to stop must end the work with an
// exception, and one left alone must give the very result of a call without a token. The inputs
// made here start as matte, and the recovery test then sets the model it wants. Each call has its
// own token, so a request made for one cannot reach another.
recovery::StereoInputs matte()
{
    recovery::StereoInputs in;
    in.model = reflectance::ModelMatte;
    return in;
}

TEST(Cancel, ARecoveryAskedToStopRaisesCancelledAndOneNotAskedIsTheSame)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 64, 1);
    for (const reflectance::Model model : {reflectance::ModelMatte, reflectance::ModelGlossy}) {
        recovery::StereoInputs in = matte();
        in.model = model;
        const recovery::StereoImages images = recovery::ImageUnder(field, in);
        rt::CancelToken stop;
        // Asking before the call needs no second thread and no timing: the first look at the token
        // already finds the request.
        stop.request();
        recovery::Recovery out;
        EXPECT_THROW(recovery::Recover(images, in, out, &stop), rt::Cancelled);

        rt::CancelToken running;
        recovery::Recovery through;
        recovery::Recover(images, in, through, &running);
        const recovery::Recovery plain = recovery::Recover(images, in);
        EXPECT_EQ(through.p, plain.p);
        EXPECT_EQ(through.q, plain.q);
        EXPECT_EQ(through.summary.recovered, plain.summary.recovered);
        // Each row says how far the recovery is as it starts.
        EXPECT_GT(running.progress(), 0.0);
        // Progress is reported as a row starts, so even the last report leaves that row to do and
        // stays below 1.
        EXPECT_LT(running.progress(), 1.0);
    }
}

TEST(Cancel, AnIntegrationAskedToStopRaisesCancelledForEveryMethod)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 64, 1);
    const recovery::GradientField slopes = recovery::TrueGradients(field);
    for (const recovery::IntegrationEntry &entry : recovery::Integrations) {
        rt::CancelToken stop;
        stop.request();
        EXPECT_THROW(recovery::Integrate(slopes, entry.method, 0, &stop), rt::Cancelled) << entry.name;
        rt::CancelToken running;
        // The heights are compared exactly, not within a tolerance, since a token may only stop
        // the work and not alter its arithmetic.
        EXPECT_EQ(recovery::Integrate(slopes, entry.method, 0, &running).heights.z,
                  recovery::Integrate(slopes, entry.method).heights.z)
            << entry.name;
    }
}

} // namespace
