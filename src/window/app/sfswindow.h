// SPDX-License-Identifier: GPL-3.0-or-later
// Shape from one image: the surface on show imaged under the map's source,
// or a greyscale image file with its mask under a source typed as a vector,
// its heights recovered by one of the single-image methods on a worker,
// stepped some iterations at a time, the relief and the error against the
// truth redrawn as they go, the height error and the brightness residual
// plotted against the iteration; over the map, the isophote of the pixel
// under the pointer, the method's orientation for it and the true one.
#pragma once

#include "app/labwindow.h"
#include "heights/integrate.h"
#include "sfs/sfs.h"
#include "stereo/isophotes.h"
#include "surface/surface.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CommandButton;
class Label;
class MarkedPicture;
class Pipeline;
class QCheckBox;
class QComboBox;
class QAction;
class QLineEdit;
class QRadioButton;
class QSpinBox;
struct ShownMap;
class Session;
class SfsPlot;
class WorkStatus;
class ZoomedPicture;

class SfsWindow : public LabWindow {
    Q_OBJECT
public:
    // saveFolder is shared with the other windows' figures.
    SfsWindow(QWidget *parent, Session &session, QString &saveFolder);
    ~SfsWindow() override;

    // Shows the window for the session's surface and map source, or for the
    // file image in use.
    void open(const QWidget *opener = nullptr);

    // A greyscale image with its mask, as the files held them.
    struct FileImage {
        surface::HeightImage image, mask;
        QString imagePath, maskPath;
    };
    // Whether the run works on a file image; the file and its source vector.
    bool fromFile() const { return useFile_; }
    const FileImage *fileImage() const { return file_.get(); }
    const std::array<double, 3> &sourceVector() const { return vector_; }
    // The singular points marked over the image: none where they are not
    // among the givens.
    const std::vector<QPoint> &singularPoints() const;

    // One point of the plot: after this many iterations.
    struct Point {
        int iteration = 0;
        double residual = 0;
        std::optional<double> rmsShare;
    };
    // The state on show, as of the last step that came back.
    struct Shown {
        sfs::Report report;
        std::vector<double> z, p, q;
    };
    const std::optional<Shown> &shown() const { return shown_; }
    const std::vector<Point> &history() const { return history_; }
    // What the run works on; none before one is made.
    const sfs::Problem *problem() const;
    bool running() const { return running_; }
    // The field and light the shown heights came from, and the slopes of
    // the method, for the heights window.
    const surface::HeightField *field() const { return field_.get(); }
    const reflectance::Lighting &light() const { return light_; }
    recovery::GradientField gradients() const;
    QString stem() const;

signals:
    // The pointer is over a pixel of true orientation (p, q), or over none.
    void orientationPointed(float p, float q);
    void orientationLeft();
    // Drawn over the map: the pixel's isophote and the method's orientation; a null image for none.
    void overlayWanted(const QImage &overlay);
    // Heights are asked for the method's result.
    void heightsWanted();

protected:
    void hideEvent(QHideEvent *event) override;
    void retranslate() override;

private:
    struct Run;
    struct Chunk;
    struct Read;
    void buildControls();
    void chooseFile();
    void sourceTyped();
    void chooseSurface();
    void chooseFileImage();
    // Takes new inputs where a run can be made of them; otherwise says why
    // and keeps everything on show.
    // checked: the worker that read the file has checked its problem.
    void apply(bool useFile, std::shared_ptr<const FileImage> file, std::array<double, 3> vector,
               bool checked = false);
    sfs::Problem problemFor(bool useFile, const FileImage *file, const std::array<double, 3> &vector,
                            const ShownMap &map, const std::optional<std::vector<QPoint>> &edited,
                            std::vector<QPoint> &singular) const;
    reflectance::Lighting fileLight(const ShownMap &map, const std::array<double, 3> &vector) const;
    void editPoints(std::vector<QPoint> points);
    void restart();
    void showSource();
    QString figureStem() const;
    void methodChosen();
    void reset();
    bool prepare();
    void start();
    void stop();
    void stepOnce();
    void runChunk(bool continuing);
    void present(Chunk &chunk);
    void showButtons();
    void pointerOver(int column, int row);
    void pointerGone();
    bool offered(std::size_t known, bool forFile) const;
    sfs::Knowns knownsChosen(bool forFile) const;
    std::array<ZoomedPicture *, 3> views() const;

    Session &session_;
    QString &saveFolder_;
    QComboBox *method_;
    Label *methodCaption_, *givenCaption_, *stepCaption_, *inputCaption_, *reliefCaption_, *errorCaption_,
        *plotCaption_, *inputInfo_;
    Label *imageCaption_, *vectorCaption_, *fileInfo_;
    QRadioButton *fromSurface_, *fromFile_;
    CommandButton *openFile_;
    QLineEdit *vectorField_;
    std::array<QCheckBox *, 4> knowns_{};
    QSpinBox *stepSize_;
    CommandButton *start_, *stop_, *step_, *heights_;
    MarkedPicture *input_;
    ZoomedPicture *relief_, *error_;
    SfsPlot *plot_;
    Label *figures_, *readOut_, *status_;
    WorkStatus *work_;
    Pipeline *pipeline_, *reader_;

    std::shared_ptr<Run> run_;
    std::shared_ptr<const surface::HeightField> field_;
    reflectance::Lighting light_;
    std::optional<Shown> shown_;
    std::vector<Point> history_;
    recovery::IsophoteMaps isophotes_;
    int mapWidth_ = 0, mapHeight_ = 0;
    float mapScale_ = 0;
    bool useFile_ = false;
    std::shared_ptr<const FileImage> file_;
    std::array<double, 3> vector_{0, 0, 1};
    // The singular points as the user left them, in place of the brightest.
    std::optional<std::vector<QPoint>> editedPoints_;
    QAction *brightestPoints_ = nullptr;
    bool running_ = false;
    QString statusText_;
    bool statusIsMessage_ = false;
};
