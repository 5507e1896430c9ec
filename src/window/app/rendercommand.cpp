// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rendercommand.h"

#include "app/fields.h"
#include "app/figuremenus.h"
#include "app/form1.h"
#include "app/probepanel.h"
#include "app/profilepanel.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/mappixels.h"
#include "reflectance/models.h"
#include "runtime/runtime.h"

#include <tuple>

using namespace reflectance;

namespace {

const QString CorrectTheValue = QStringLiteral("Исправьте значение ");

// The report in force: which field a failure names and tints.
struct Report {
    TextField *field = nullptr;
    QString message;               // empty: "Исправьте значение " and the field's text
    bool onlyTypeMismatch = false; // other errors get the general message
};

// A source field: its own message whatever the error.
Report sourceReport(TextField *field, const QString &letter) { return {field, CorrectTheValue + letter, false}; }
// A level field: its text in the message whatever the error.
Report fieldReport(TextField *field) { return {field, QString(), false}; }
// A tolerance field and everything after it: its text for an unreadable
// number, the general message for any other error.
Report typeMismatchReport(TextField *field) { return {field, QString(), true}; }

void showReport(Form1 &form, const Report &report, const rt::RuntimeError &error)
{
    if (report.onlyTypeMismatch && error.number() != rt::ErrorNumber::TypeMismatch) {
        messages::show(&form, rt::ErrorText(rt::ErrorForm::Message, error), MessageStyle::Critical);
        return;
    }
    TextField *field = report.field;
    messages::show(&form, report.message.isEmpty() ? CorrectTheValue + field->text() : report.message,
                   MessageStyle::Critical);
    if (field->backColor() == colours::White)
        field->setBackColor(colours::Pink);
}

// Draws the map into Grafik, under the wait pointer if asked; what was drawn
// before a failure stays on show.
void drawMap(Form1 &form, const MapInputs &inputs, WaitPointer wait)
{
    const bool showWait = wait == WaitPointer::Shown;
    if (showWait)
        form.setMousePointer(MousePointer::Hourglass);
    try {
        form.mapRenderer.render(inputs, PixelTarget::of(form.Grafik->image()));
    } catch (...) {
        form.Grafik->imageChanged();
        if (showWait)
            form.setMousePointer(MousePointer::Default);
        throw;
    }
    form.Grafik->imageChanged();
    if (showWait)
        form.setMousePointer(MousePointer::Default);
}

} // namespace

MapInputs MapInputsOf(const Form1 &form, Model model)
{
    const FormState &st = form.state;
    MapInputs inputs;
    inputs.model = model;
    inputs.width = form.Grafik->pixelWidth();
    inputs.height = form.Grafik->pixelHeight();
    inputs.mapScale = st.MapScale;
    inputs.sourceP = st.SourceP;
    inputs.sourceQ = st.SourceQ;
    inputs.specularFraction = st.SpecularFraction;
    inputs.peakSharpness = st.PeakSharpness;
    inputs.levels = st.IsoLevel;
    inputs.tolerances = st.IsoTolerance;
    return inputs;
}

bool RenderMapCommand(Form1 &form, Model model, WaitPointer wait)
{
    FormState &st = form.state;
    form.profilePanel->showFor(model);

    Report report;
    try {
        report = sourceReport(form.Text1, QStringLiteral("P"));
        st.SourceSlopeP = SlopeOfDegrees(rt::toFloat(form.Text1->text()));

        report = sourceReport(form.Text2, QStringLiteral("Q"));
        st.SourceSlopeQ = SlopeOfDegrees(rt::toFloat(form.Text2->text()));
        st.SourceZ = 1;
        st.NormalZ = 1;
        if (model == ModelGlossy) {
            st.ProfileModel = EntryOf(model).profileSection;
            form.profilePanel->ПрорисовкаПрофиля();
        }

        for (int k = 0; k < BandCount; ++k) {
            report = fieldReport(form.Text4[k]);
            st.IsoLevel[k] = rt::toFloat(form.Text4[k]->text());
            report = typeMismatchReport(form.Text3[k]);
            st.IsoTolerance[k] = rt::toFloat(form.Text3[k]->text());
        }

        // The last tolerance's report stays in force to the end; s and n are
        // named by their own fields under the same rule.
        if (model == ModelMatte) {
            st.ProfileModel = EntryOf(model).profileSection;
            form.profilePanel->ПрорисовкаПрофиля();
        } else {
            report = typeMismatchReport(form.Text5);
            st.SpecularFraction = rt::toFloat(form.Text5->text());
            report = typeMismatchReport(form.Text6);
            st.PeakSharpness = rt::toFloat(form.Text6->text());
        }

        std::tie(st.SourceP, st.SourceQ) = SourceInMapFrame(st.SourceSlopeP, st.SourceSlopeQ, st.SourceZ);

        const MapInputs inputs = MapInputsOf(form, model);
        drawMap(form, inputs, wait);

        form.parameterFields->clearTints();
        form.probePanel->PlaceSourceMarker();
        form.probePanel->ShowReadOut();
        st.ShownModel = model;
        KeepMapFigure(form, inputs);
        emit form.mapCompleted(form.shownMap, form.shownMapStem);
        return true;
    } catch (const rt::RuntimeError &error) {
        showReport(form, report, error);
        return false;
    }
}
