#pragma once
// The saver's options window (glimfen-saver --configure): a headline, the Style and
// Colours pickers and the Speed and Brightness sliders in one form, and OK, the default
// button. OK stores the settings and closes the window; closing it any other way stores
// nothing. When storing fails the window says why and stays open.

#include <QDialog>

#include "saver/saver_options.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace glimfen {
class DefaultsStore;
}

namespace glimfen::saver {

class OptionsWindow : public QDialog {
public:
    // Edits `initial`; OK stores into `store`.
    OptionsWindow(SaverSettings initial, DefaultsStore& store, QWidget* parent = nullptr);

    const SaverOptions& options() const { return m_options; }

    // The controls, for tests.
    QComboBox* styleBox() const { return m_style; }
    QComboBox* coloursBox() const { return m_colours; }
    QSlider* speedSlider() const { return m_speed; }
    QSlider* brightnessSlider() const { return m_brightness; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* message() const { return m_message; }

    // Slider positions per unit of value.
    static constexpr int kSteps = 1000;

private:
    void fillColours();
    void ok();

    SaverOptions m_options;
    DefaultsStore& m_store;
    QComboBox* m_style = nullptr;
    QComboBox* m_colours = nullptr;
    QSlider* m_speed = nullptr;
    QSlider* m_brightness = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace glimfen::saver
