// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mapdrawing.h"

#include "app/fields.h"
#include "app/mousepointer.h"
#include "app/probepanel.h"
#include "app/profilepanel.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/mappixels.h"
#include "reflectance/models.h"
#include "runtime/runtime.h"
#include "ui/controls.h"

#include <tuple>

using namespace reflectance;

namespace {

const char *const CorrectTheValue = QT_TRANSLATE_NOOP("MapDrawing", "Исправьте значение %1");

QString correctTheValue(const QString &named) { return MapDrawing::tr(CorrectTheValue).arg(named); }

// The report in force: which field a failure names and tints. The order in
// which the fields are read, and so the report a failure gets, is a rule of
// the design (docs/design-rules.md).
struct Report {
    TextField *field = nullptr;
    QString message;               // empty: "Исправьте значение %1" with the field's text
    bool onlyTypeMismatch = false; // other errors get the general message
};

// A source field: its own message whatever the error.
Report sourceReport(TextField *field, const QString &letter) { return {field, correctTheValue(letter), false}; }
// A level field: its text in the message whatever the error.
Report fieldReport(TextField *field) { return {field, QString(), false}; }
// A tolerance field and everything after it: its text for an unreadable
// number, the general message for any other error.
Report typeMismatchReport(TextField *field) { return {field, QString(), true}; }

void showReport(QWidget *window, const Report &report, const rt::RuntimeError &error)
{
    if (report.onlyTypeMismatch && error.number() != rt::ErrorNumber::TypeMismatch) {
        messages::show(window, rt::ErrorText(rt::ErrorForm::Message, error), MessageStyle::Critical);
        return;
    }
    TextField *field = report.field;
    messages::show(window, report.message.isEmpty() ? correctTheValue(field->text()) : report.message,
                   MessageStyle::Critical);
    // Only a white field: docs/design-rules.md.
    if (field->backColor() == colours::White)
        field->setBackColor(colours::Pink);
}

} // namespace

MapDrawing::MapDrawing(FormState &state, const Fields &fields, PictureBox *map, const Panels &panels,
                             QWidget *window)
    : QObject(window), state_(state), f_(fields), map_(map), panels_(panels), window_(window)
{
}

// Draws the map into the map box's stored image, under the wait pointer if asked; what was drawn
// before a failure stays on show.
void MapDrawing::renderMap(const MapInputs &inputs, WaitPointer wait)
{
    const bool showWait = wait == WaitPointer::Shown;
    if (showWait)
        emit mousePointerWanted(MousePointer::Hourglass);
    try {
        renderer_.render(inputs, PixelTarget::of(map_->image()));
    } catch (...) {
        map_->imageChanged();
        if (showWait)
            emit mousePointerWanted(MousePointer::Default);
        throw;
    }
    map_->imageChanged();
    if (showWait)
        emit mousePointerWanted(MousePointer::Default);
}

MapInputs MapDrawing::inputsFor(Model model) const
{
    const FormState &st = state_;
    MapInputs inputs;
    inputs.model = model;
    inputs.width = map_->pixelWidth();
    inputs.height = map_->pixelHeight();
    inputs.mapScale = st.mapScale;
    inputs.sourceP = st.sourceP;
    inputs.sourceQ = st.sourceQ;
    inputs.specularFraction = st.specularFraction;
    inputs.peakSharpness = st.peakSharpness;
    inputs.levels = st.isoLevel;
    inputs.tolerances = st.isoTolerance;
    return inputs;
}

bool MapDrawing::draw(Model model, WaitPointer wait)
{
    FormState &st = state_;
    panels_.profile.showFor(model);

    Report report;
    try {
        std::array<float, 2> degrees{};
        report = sourceReport(f_.first, QStringLiteral("P"));
        degrees[0] = rt::toFloat(f_.first->text());
        st.sourceSlopeP = SlopeOfDegrees(degrees[0]);

        report = sourceReport(f_.second, QStringLiteral("Q"));
        degrees[1] = rt::toFloat(f_.second->text());
        st.sourceSlopeQ = SlopeOfDegrees(degrees[1]);
        st.sourceZ = 1;
        st.normalZ = 1;
        if (model == ModelGlossy) {
            st.profileSection = EntryOf(model).profileSection;
            panels_.profile.drawProfile();
        }

        for (int k = 0; k < BandCount; ++k) {
            report = fieldReport(f_.levels[k]);
            st.isoLevel[k] = rt::toFloat(f_.levels[k]->text());
            report = typeMismatchReport(f_.tolerances[k]);
            st.isoTolerance[k] = rt::toFloat(f_.tolerances[k]->text());
        }

        // The last tolerance's report stays in force to the end; s and n are
        // named by their own fields under the same rule.
        if (model == ModelMatte) {
            st.profileSection = EntryOf(model).profileSection;
            panels_.profile.drawProfile();
        } else {
            report = typeMismatchReport(f_.share);
            st.specularFraction = rt::toFloat(f_.share->text());
            report = typeMismatchReport(f_.sharpness);
            st.peakSharpness = rt::toFloat(f_.sharpness->text());
        }

        std::tie(st.sourceP, st.sourceQ) = SourceInMapFrame(st.sourceSlopeP, st.sourceSlopeQ, st.sourceZ);

        const MapInputs inputs = inputsFor(model);
        renderMap(inputs, wait);

        panels_.fields.clearTints();
        panels_.probe.placeSourceMarker();
        panels_.probe.showReadOut();
        st.shownModel = model;
        // No copy of the pixels, which a drag would pay for at every step: a
        // completed map is its inputs' render.
        shown_ = ShownMap{{inputs, st.sourceSlopeP, st.sourceSlopeQ, QImage()},
                          figures::MapFileStem(model, f_.first->text(), f_.second->text()), degrees};
        emit mapCompleted(*shown_);
        return true;
    } catch (const rt::RuntimeError &error) {
        showReport(window_, report, error);
        return false;
    }
}
