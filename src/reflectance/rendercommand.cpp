/*
 * Carries out one press of a model button: it parses the text fields into the form state, redraws
 * the profile for the matte and glossy models, draws the map and then puts the marker and its
 * labels on show. Before a step that can fail, a Report is set to the field to blame, so one
 * handler at the end can name and tint it. The state is written field by field, so a failure
 * leaves the values parsed before it in place.
 */
#include "reflectance/rendercommand.h"

#include "app/form1.h"
#include "probe/marker.h"
#include "profile/profile.h"
#include "reflectance/mappixels.h"
#include "ui/runtime.h"

#include <cmath>

using namespace reflectance;

namespace {

const QString CorrectTheValue = QStringLiteral("Исправьте значение ");

// The report in force: which field a failure names and tints.
struct Report {
    // Dereferenced by showReport without a test, so it must be set before a failure is reported;
    // the command does so ahead of its first conversion.
    TextField *field = nullptr;
    QString message;             // empty: "Исправьте значение " and the field's text
    bool onlyTypeMismatch = false; // other errors get the general message
};

Report sourceReport(TextField *field, const QString &letter) { return {field, CorrectTheValue + letter, false}; }
Report levelReport(TextField *field) { return {field, QString(), false}; }
Report toleranceReport(TextField *field) { return {field, QString(), true}; }

void showReport(Form1 &form, const Report &report, const rt::RuntimeError &error)
{
    // Under a tolerance report, an error other than a type mismatch shows its number and
    // description and tints nothing.
    if (report.onlyTypeMismatch && error.number() != rt::ErrorNumber::TypeMismatch) {
        messages::show(&form,
                       QStringLiteral(" Ошибка  № ") + QString::number(error.code()) + QStringLiteral("\r\n")
                           + error.description(),
                       messages::StyleCritical);
        return;
    }
    TextField *field = report.field;
    messages::show(&form, report.message.isEmpty() ? CorrectTheValue + field->text() : report.message,
                   messages::StyleCritical);
    // Only a white field turns pink; one with another colour keeps it.
    if (field->backColor() == colours::White)
        field->setBackColor(colours::Pink);
}

void prepareWindow(Form1 &form, Model model)
{
    const bool withProfile = model != ModelRocky;
    form.Picture1->setVisible(withProfile);
    form.Option1->setEnabled(withProfile);
    form.Option2->setEnabled(withProfile);
    for (Label *label : {form.Label22, form.Label23, form.Label24, form.Label25, form.Label26}) {
        // With a profile but an axis mode other than the angle, neither branch runs and the labels
        // keep the visibility they had.
        if (!withProfile)
            label->setVisible(false);
        else if (form.state.ProfileAxisMode == profile::AxisAngle)
            label->setVisible(true);
    }
}

// The tangent of an angle in degrees, stored as a 32-bit float.
float slopeOf(float degrees) { return rt::storeFloat(std::tan(double(degrees) * Pi / 180.0)); }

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

// The target points into the image's own memory, so it holds only while that image lives and is
// not replaced. bits() first detaches an image that shares its data, so copies taken earlier keep
// their pixels.
PixelTarget PixelTargetOf(QImage &image)
{
    return {reinterpret_cast<uint32_t *>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height()};
}

void RenderMapCommand(Form1 &form, Model model)
{
    FormState &st = form.state;
    prepareWindow(form, model);

    Report report;
    try {
        report = sourceReport(form.Text1, QStringLiteral("P"));
        st.SourceSlopeP = slopeOf(rt::toFloat(form.Text1->text()));

        report = sourceReport(form.Text2, QStringLiteral("Q"));
        st.SourceSlopeQ = slopeOf(rt::toFloat(form.Text2->text()));
        st.SourceZ = 1;
        st.NormalZ = 1;
        // Q's report is still in force here, so an arithmetic failure in this profile is shown as
        // a wrong Q and tints Text2.
        if (model == ModelGlossy) {
            st.ProfileModel = profile::ModelGlossy;
            ПрорисовкаПрофиля(form);
        }

        for (int k = 0; k < BandCount; ++k) {
            report = levelReport(form.Text4[k]);
            st.IsoLevel[k] = rt::toFloat(form.Text4[k]->text());
            report = toleranceReport(form.Text3[k]);
            st.IsoTolerance[k] = rt::toFloat(form.Text3[k]->text());
        }

        // The tolerance report stays in force to the end; past the last band
        // it names s and n by their own fields.
        if (model == ModelMatte) {
            st.ProfileModel = profile::ModelMatte;
            ПрорисовкаПрофиля(form);
        } else {
            report = toleranceReport(form.Text5);
            st.SpecularFraction = rt::toFloat(form.Text5->text());
            report = toleranceReport(form.Text6);
            st.PeakSharpness = rt::toFloat(form.Text6->text());
        }

        // Has to come before MapInputsOf, which reads both values from the state. Q changes sign:
        // with 45 degrees in both fields the slopes are about 1, giving SourceP near 1 and SourceQ
        // near -1.
        st.SourceP = double(st.SourceSlopeP) * st.SourceZ;
        st.SourceQ = -double(st.SourceSlopeQ) * st.SourceZ;

        const MapInputs inputs = MapInputsOf(form, model);

        form.setMousePointer(11);
        const PixelTarget target = PixelTargetOf(form.Grafik->image());
        try {
            RenderMapPixels(inputs, target);
        } catch (...) {
            // What was drawn before the failure stays on show.
            form.Grafik->imageChanged();
            // The pointer goes back before the rethrow, because the outer handler then waits in a
            // message box.
            form.setMousePointer(0);
            throw;
        }
        form.Grafik->imageChanged();
        form.setMousePointer(0);

        form.Text1->setBackColor(colours::White);
        form.Text2->setBackColor(colours::White);
        for (int k = 0; k < BandCount; ++k) {
            form.Text4[k]->setBackColor(colours::White);
            form.Text3[k]->setBackColor(colours::White);
        }

        PlaceSourceMarker(form);
        for (QWidget *w : std::initializer_list<QWidget *>{form.Label14[0], form.Label14[1], form.Label15[0],
                                                          form.Label15[1], form.Label21, form.Indikator})
            w->setVisible(true);

        // Reached only after a complete drawing, so a failed run leaves ShownModel as it was.
        st.ShownModel = model;
    } catch (const rt::RuntimeError &error) {
        showReport(form, report, error);
    }
}
