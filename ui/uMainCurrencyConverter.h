#pragma once

// The converter's one window, TmainFormCurrencyConverter.
//
// It is a frameless QWidget of fixed size whose visible outline is cut from a
// mask picture (WindowShape): the compact shape at creation, the rates shape
// while the rates board is open. Its pictures and labels are windowless
// GraphicControls: a GraphicControlHost paints them over the button-face
// background in stacking order and routes the pointer to them; the edit
// boxes and drop-down lists are real child widgets above them, drawn flat.
// The layout is data (the design tables in the .cpp); controls keep the
// names of the design, so findChild() reaches each one by name.
//
// Start-up runs in the constructor: controls are created, the loading step
// fills the background from the "SPLASH" resource, and FormCreate applies the
// compact shape, all before the window is first shown. Event handlers are
// member functions named control then event (imaRightMouseDown) and are
// bound to the controls' pointer signals.

#include <array>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QWidget>

#include "rates/RatesBoard.h"
#include "ui/GraphicControlHost.h"

class LabelControl;
class PictureControl;

class TmainFormCurrencyConverter : public QWidget {
    Q_OBJECT

public:
    explicit TmainFormCurrencyConverter(QWidget* parent = nullptr);
    ~TmainFormCurrencyConverter() override;

    void ApplyCompactShape();
    void ApplyRatesShape();

    // The pictures and labels in stacking order, bottom first.
    const GraphicControlHost& graphicControls() const { return m_graphics; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // One row of the rates board.
    struct BoardCells {
        LabelControl* pair = nullptr;
        LabelControl* bid = nullptr;
        LabelControl* ask = nullptr;
        LabelControl* change = nullptr;
    };

    void CreateGraphicControls();
    void CreateBoard();
    void CreateWindowedControls();
    void BindHandlers();
    void LoadStartupState();
    void FormCreate();

    void imaRightMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaRightMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaLeftMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void imaLeftMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

    GraphicControlHost m_graphics;

    // Controls, named as in the design.
    PictureControl* imaBackGround = nullptr;
    PictureControl* imaSwapUp = nullptr;
    PictureControl* imaSwapOver = nullptr;
    PictureControl* imaSwapDown = nullptr;
    PictureControl* imaConvertUp = nullptr;
    PictureControl* imaConvertOver = nullptr;
    PictureControl* imaConvertDown = nullptr;
    PictureControl* imaCloser = nullptr;
    PictureControl* imaCloserOver = nullptr;
    PictureControl* imaMask = nullptr;
    PictureControl* imaMaskWithRates = nullptr;
    PictureControl* imaRight = nullptr;
    PictureControl* imaLeft = nullptr;
    LabelControl* labRate = nullptr;
    std::array<BoardCells, rates::kBoardRows> m_board{};
    QLineEdit* ediFromValue = nullptr;
    QLineEdit* ediResultValue = nullptr;
    QComboBox* comboFromCurrency = nullptr;
    QComboBox* comboIntoCurrency = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // The shapes, each built from its mask on first use and reused.
    QRegion CompactRegion;
    QRegion RatesRegion;
};
