// SPDX-License-Identifier: GPL-3.0-or-later
// The true and the recovered heights along one image row, one curve over
// the other, with a legend.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class SectionPlot : public QWidget {
    Q_OBJECT
public:
    struct Section {
        int row = -1;                   // -1: nothing to plot
        std::vector<double> truth;      // one height per column; empty when there is none
        std::vector<double> recovered;  // the same; empty when there is none
        std::vector<uint8_t> inside;    // 1 where the column lies in the domain
        double low = 0, high = 0;       // the height axis, the same for every row
    };

    explicit SectionPlot(QWidget *parent);
    QSize sizeHint() const override { return {600, 190}; }
    QSize minimumSizeHint() const override { return {300, 120}; }

    void setSection(Section section);
    const Section &section() const { return section_; }

    // The curves' colours, also in the legend.
    static QColor truthColour();
    static QColor recoveredColour();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Section section_;
};
