// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/aboutwindow.h"

#include "app/helpwindow.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <Eigen/Core>
#include <fftw3.h>
#include <zlib.h>

// Builds the dialog's widgets once, with no text in them, and leaves every wording to
// retranslate(), which the constructor calls last and changeEvent() calls again whenever the
// language changes. The label pointers are therefore set before the first call and stay valid as
// children of the window. open() may be called any number of times: the first call also sizes and
// places the window, later ones only bring it back.
AboutWindow::AboutWindow(QWidget *mainWindow) : QWidget(mainWindow, Qt::Dialog), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("AboutWindow"));
    auto *layout = new QVBoxLayout(this);
    // Each call appends to the layout, so the order of the calls below is the order on screen.
    const auto label = [&](const char *name) {
        auto *text = new QLabel(this);
        text->setObjectName(QString::fromLatin1(name));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        return text;
    };
    title_ = label("title");
    QFont large = title_->font();
    large.setBold(true);
    // Relative to the font in use, so a 10 point default gives a 14 point title.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    title_->setFont(large);
    summary_ = label("summary");
    licence_ = label("licence");
    librariesHeading_ = label("librariesHeading");
    libraries_ = label("libraries");
    libraries_->setIndent(12);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it through rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    new QShortcut(QKeySequence::Cancel, this, this, &QWidget::close);
    retranslate();
}

std::vector<AboutWindow::Library> AboutWindow::libraries()
{
    // The Qt the program runs on, and the one it was built with where they differ.
    QString qt = QString::fromLatin1(qVersion());
    if (qt != QLatin1String(QT_VERSION_STR))
        qt = tr("%1 (собрана с %2)").arg(qt, QLatin1String(QT_VERSION_STR));
    // "fftw-3.3.10-sse2-avx": the version and the instruction sets its codelets use.
    QString fftw = QString::fromLatin1(fftw_version);
    // Five characters are the length of "fftw-": the example above becomes "3.3.10-sse2-avx".
    if (fftw.startsWith(QLatin1String("fftw-")))
        fftw.remove(0, 5);
    // Eigen is headers only: the version it was built with is the one it runs.
    const QString eigen =
        QStringLiteral("%1.%2.%3").arg(EIGEN_WORLD_VERSION).arg(EIGEN_MAJOR_VERSION).arg(EIGEN_MINOR_VERSION);
    return {{QStringLiteral("Qt"), qt},
            {QStringLiteral("FFTW"), fftw},
            {QStringLiteral("Eigen"), eigen},
            {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion())}};
}

void AboutWindow::open()
{
    if (!placed_) {
        // Wide enough for the sentences to read as sentences.
        const int width = 480;
        // The labels wrap, so the height follows from the width and has to be asked of the layout
        // for it.
        PlaceOnParentScreen(this, mainWindow_, QSize(width, layout()->totalHeightForWidth(width)));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    if (auto *close = findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close))
        close->setFocus();
}

void AboutWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void AboutWindow::retranslate()
{
    setWindowTitle(tr("О программе — Велинора"));
    title_->setText(tr("Велинора %1").arg(QStringLiteral(VELINORA_VERSION)));
    summary_->setText(tr("Учебная программа о восстановлении формы по закраске: карта отражательной способности "
                         "в пространстве градиентов, сфера и изображения поверхностей в её свете, ориентации, "
                         "восстановленные фотометрическим стерео, и высоты, проинтегрированные по ним."));
    licence_->setText(tr("Свободная программа под лицензией GNU General Public License версии 3 или любой более "
                         "поздней (GPL-3.0-or-later), без каких-либо гарантий."));
    librariesHeading_->setText(tr("Библиотеки:"));
    QStringList lines;
    // Asked for anew each time, because the Qt entry can hold a translated phrase.
    for (const Library &library : libraries())
        lines << QStringLiteral("%1 %2").arg(library.name, library.version);
    libraries_->setText(lines.join(u'\n'));
}
