#pragma once
// Native text input: a one-line text field (QLineEdit) or a multi-line text
// box (QTextEdit) hosted in the display tree, and the keyboard that decides
// which of them has the focus.
//
// Input events, in order: "began" when the field takes the keyboard focus,
// "editing" for each change the user makes (with the text before and after,
// the characters typed, where they went and how many were deleted),
// "submitted" when Return is pressed in a one-line field, and "ended" when
// the field loses the focus.
#include "platform/controls.h"

#include <QPointer>

class QLineEdit;
class QTextEdit;

namespace plat {

class Keyboard;
class TextField;

struct TextInputEvent {
    QString phase;              // "began", "editing", "submitted", "ended"
    TextField* target = nullptr;
    QString text;               // the text now
    // "editing" only:
    QString oldText;
    QString newCharacters;      // the characters that came in (empty for a deletion)
    int startPosition = 0;      // 1-based position of the first changed character
    int numDeleted = 0;
};
using TextInputListener = std::function<void(TextInputEvent&)>;

struct TextFieldOptions {
    QString id;
    double x = 0, y = 0;        // centre
    double width = 200, height = 30;
    bool multiline = false;     // a text box
    QString text;
    QString placeholder;
    bool isSecure = false;      // password echo (one-line fields)
    int maxLength = 0;          // characters a one-line field takes; 0: no limit
    QString inputType = QStringLiteral("default");   // "default", "number", "decimal", "email", "phone", "url"
    double fontSize = 14;       // content units
    QString font;               // family or font file; empty: the app font
    QString align = QStringLiteral("left");           // "left", "center", "right"
    bool isEditable = true;
    bool hasBackground = true;
    TextInputListener listener;
};

class TextField : public Control {
    Q_OBJECT
public:
    static TextField* create(Keyboard& keyboard, Group* parent, TextFieldOptions options);
    ~TextField() override;

    QString text() const;
    void setText(const QString& text);          // no "editing" event
    QString placeholder() const;
    void setPlaceholder(const QString& text);
    bool isSecure() const { return opts_.isSecure; }
    void setSecure(bool secure);
    QString inputType() const { return opts_.inputType; }
    void setInputType(const QString& type);
    double fontSize() const { return opts_.fontSize; }
    void setFontSize(double size);
    QString align() const { return opts_.align; }
    void setAlign(const QString& align);
    bool isEditable() const { return opts_.isEditable; }
    void setEditable(bool editable);
    bool isMultiline() const { return opts_.multiline; }
    int maxLength() const { return opts_.maxLength; }
    bool hasFocus() const { return focused_; }
    void setListener(TextInputListener fn) { opts_.listener = std::move(fn); }

    WidgetHost* host() const { return host_; }
    QWidget* widget() const;
    QLineEdit* lineEdit() const { return line_; }
    QTextEdit* textEdit() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextField(Keyboard& keyboard, Group* parent, TextFieldOptions o);
    void focusChanged(bool in);
    void edited(const QString& now);
    void notify(TextInputEvent& e);
    void applyInputType();
    void applyFont();

    QPointer<Keyboard> keyboard_;
    TextFieldOptions opts_;
    WidgetHost* host_ = nullptr;
    QLineEdit* line_ = nullptr;
    QTextEdit* box_ = nullptr;
    QString lastText_;
    bool settingText_ = false;
    bool focused_ = false;
    friend class Keyboard;
};

// The keyboard of one display: which native field has the focus.
class Keyboard : public QObject {
    Q_OBJECT
public:
    explicit Keyboard(Display& display);
    Display& display() const { return display_; }

    // Gives a field the keyboard focus ("began"), or with nullptr takes it
    // away from whichever field has it ("ended") and dismisses the keyboard.
    void setKeyboardFocus(TextField* field);
    TextField* focused() const { return focused_.data(); }

private:
    void ensureSceneActive();
    Display& display_;
    QPointer<TextField> focused_;
    bool activated_ = false;
    friend class TextField;
};

} // namespace plat
