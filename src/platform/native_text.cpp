/*
 * Places Qt's line and text edits in the display's scene and reports their focus changes, edits
 * and Return presses to one listener as TextInputEvents. Focus set through Keyboard and focus
 * events from Qt both end in focusChanged, which drops repeats and keeps Keyboard's record of the
 * focused field in step. Edits go through edited, which compares the new text with lastText_;
 * setText renews that copy, so a change made by the program is not reported as typing.
 */
#include "platform/native_text.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace plat {

namespace {
// Any name but "center" and "right", an empty one included, means left.
Qt::Alignment alignmentOf(const QString& align) {
    if (align == QLatin1String("center")) return Qt::AlignHCenter;
    if (align == QLatin1String("right")) return Qt::AlignRight;
    return Qt::AlignLeft;
}
} // namespace

// ---------------------------------------------------------------- Keyboard

Keyboard::Keyboard(Display& display) : display_(display) {}

void Keyboard::ensureSceneActive() {
    // A scene without an active window keeps no focus item and sends no
    // focus events to embedded widgets. The app's fields behave as on a
    // phone, where the screen is always the active window, so the scene is
    // activated once, with or without a view.
    if (activated_) return;
    activated_ = true;
    QGraphicsScene* scene = display_.scene();
    if (!scene || scene->isActive()) return;
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers at once, so the scene has handled the activation before the caller goes
    // on to set the focus.
    QApplication::sendEvent(scene, &activate);
}

// A null field takes the focus away from the field that has it. When the focus moves, the old
// field is released first, so its "ended" comes before the new field's "began".
void Keyboard::setKeyboardFocus(TextField* field) {
    if (field) {
        ensureSceneActive();
        if (focused_ && focused_ != field) setKeyboardFocus(nullptr);
        QWidget* w = field->widget();
        // An embedded widget needs both: the proxy takes the focus within the scene, the widget
        // takes it within the proxy.
        if (QGraphicsProxyWidget* proxy = w ? w->graphicsProxyWidget() : nullptr) proxy->setFocus(Qt::OtherFocusReason);
        if (w) w->setFocus(Qt::OtherFocusReason);
        field->focusChanged(true);   // in case Qt sent nothing (a hidden field)
        return;
    }
    // The pointer is copied because clearing the focus can reach focusChanged(false), which resets
    // focused_ before this function is done with the field.
    TextField* f = focused_.data();
    if (!f) return;
    QWidget* w = f->widget();
    if (QGraphicsProxyWidget* proxy = w ? w->graphicsProxyWidget() : nullptr) proxy->clearFocus();
    if (w) w->clearFocus();
    f->focusChanged(false);
}

// ---------------------------------------------------------------- TextField

TextField* TextField::create(Keyboard& keyboard, Group* parent, TextFieldOptions options) {
    return new TextField(keyboard, parent, std::move(options));
}

// Text and limits are set before the signals are connected and the event filter is installed, so
// building a field reports nothing. The base class is initialised before the members, so o.id is
// still there to read when o has yet to be moved into opts_.
TextField::TextField(Keyboard& keyboard, Group* parent, TextFieldOptions o)
    : Control(keyboard.display(), parent, o.id), keyboard_(&keyboard), opts_(std::move(o)) {
    keyboard.ensureSceneActive();
    group_->setPos(opts_.x, opts_.y);
    QWidget* w = nullptr;
    if (opts_.multiline) {
        box_ = new QTextEdit;
        box_->setAcceptRichText(false);
        box_->setPlainText(opts_.text);
        box_->setPlaceholderText(opts_.placeholder);
        box_->setReadOnly(!opts_.isEditable);
        box_->setFrameShape(opts_.hasBackground ? QFrame::StyledPanel : QFrame::NoFrame);
        w = box_;
    } else {
        line_ = new QLineEdit;
        if (opts_.maxLength > 0) line_->setMaxLength(opts_.maxLength);
        line_->setText(opts_.text);
        // Read back because the limit is already in force: with maxLength 5, "abcdefg" is kept as
        // "abcde", and lastText_ must start from what the field really holds.
        opts_.text = line_->text();
        line_->setPlaceholderText(opts_.placeholder);
        line_->setReadOnly(!opts_.isEditable);
        line_->setFrame(opts_.hasBackground);
        line_->setEchoMode(opts_.isSecure ? QLineEdit::Password : QLineEdit::Normal);
        w = line_;
    }
    if (!opts_.hasBackground) w->setStyleSheet(QStringLiteral("background: transparent;"));
    w->setObjectName(opts_.id);
    lastText_ = opts_.text;
    host_ = display_.newWidget(group_, w, 0, 0, opts_.width, opts_.height);
    host_->id = opts_.id;
    applyFont();
    setAlign(opts_.align);
    applyInputType();
    w->installEventFilter(this);
    if (line_) {
        connect(line_, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });
    } else {
        // QLineEdit::textEdited is silent when the program sets the text, but
        // QTextEdit::textChanged is not, hence the settingText_ flag.
        connect(box_, &QTextEdit::textChanged, this, [this] {
            if (!settingText_) edited(box_->toPlainText());
        });
    }
}

// Drops Keyboard's record of this field without sending "ended".
TextField::~TextField() {
    if (keyboard_ && keyboard_->focused_ == this) keyboard_->focused_ = nullptr;
}

// The constructor makes exactly one of line_ and box_, and the other methods choose by testing
// line_.
QWidget* TextField::widget() const {
    if (line_) return line_;
    return box_;
}

QString TextField::text() const { return line_ ? line_->text() : box_->toPlainText(); }

void TextField::setText(const QString& text) {
    settingText_ = true;
    if (line_) line_->setText(text);
    else box_->setPlainText(text);
    settingText_ = false;
    lastText_ = this->text();   // what the field kept (a one-line field cuts at maxLength)
}

QString TextField::placeholder() const { return line_ ? line_->placeholderText() : box_->placeholderText(); }

void TextField::setPlaceholder(const QString& text) {
    opts_.placeholder = text;
    if (line_) line_->setPlaceholderText(text);
    else box_->setPlaceholderText(text);
}

void TextField::setSecure(bool secure) {
    opts_.isSecure = secure;
    if (line_) line_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setInputType(const QString& type) {
    opts_.inputType = type;
    applyInputType();
}

// The hints just advise an on-screen keyboard. What may be typed is limited by a validator, which
// one-line fields get for "number" and "decimal": the latter takes "3.5" and "3," but not "1.2.3".
void TextField::applyInputType() {
    const QString& t = opts_.inputType;
    Qt::InputMethodHints hints = Qt::ImhNone;
    QString pattern;
    if (t == QLatin1String("number")) {
        hints = Qt::ImhDigitsOnly;
        pattern = QStringLiteral("[0-9]*");
    } else if (t == QLatin1String("decimal")) {
        hints = Qt::ImhFormattedNumbersOnly;
        pattern = QStringLiteral("[0-9]*([.,][0-9]*)?");
    } else if (t == QLatin1String("email")) {
        hints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    } else if (t == QLatin1String("phone")) {
        hints = Qt::ImhDialableCharactersOnly;
    } else if (t == QLatin1String("url")) {
        hints = Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    }
    if (opts_.isSecure) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    widget()->setInputMethodHints(hints);
    if (line_) {
        // QLineEdit does not delete a validator it is given, so without this each change of type
        // would leave one behind until the field goes. The old one is deleted after the new one is
        // set, so that the line never points at a deleted object.
        QValidator* old = const_cast<QValidator*>(line_->validator());
        line_->setValidator(pattern.isEmpty() ? nullptr
                                              : new QRegularExpressionValidator(QRegularExpression(pattern), line_));
        delete old;
    }
}

void TextField::applyFont() {
    QFont f = display_.font(opts_.font, opts_.fontSize);
    widget()->setFont(f);
}

void TextField::setFontSize(double size) {
    opts_.fontSize = size;
    applyFont();
}

void TextField::setAlign(const QString& align) {
    opts_.align = align;
    if (line_) {
        line_->setAlignment(alignmentOf(align) | Qt::AlignVCenter);
    } else {
        // QTextEdit aligns just the paragraphs in the selection, so all the text is selected for
        // the call and the user's cursor is put back afterwards.
        QTextCursor c = box_->textCursor();
        box_->selectAll();
        box_->setAlignment(alignmentOf(align));
        box_->setTextCursor(c);
    }
}

void TextField::setEditable(bool editable) {
    opts_.isEditable = editable;
    if (line_) line_->setReadOnly(!editable);
    else box_->setReadOnly(!editable);
}

void TextField::notify(TextInputEvent& e) {
    // No events from a field that is being taken apart with its group.
    if (!opts_.listener || !host_->parentGroup()) return;
    e.target = this;
    call("text field", [&] { opts_.listener(e); });
}

// Setting the focus by hand and Qt's own event may both report the same change; the second finds
// focused_ already equal and stops. State and Keyboard are updated before the listener is told, so
// a listener that asks or moves the focus sees the new state.
void TextField::focusChanged(bool in) {
    if (in == focused_) return;
    focused_ = in;
    if (keyboard_) {
        if (in) keyboard_->focused_ = this;
        else if (keyboard_->focused_ == this) keyboard_->focused_ = nullptr;
    }
    TextInputEvent e;
    e.phase = in ? QStringLiteral("began") : QStringLiteral("ended");
    e.text = text();
    notify(e);
}

void TextField::edited(const QString& now) {
    const QString old = lastText_;
    // QTextEdit also signals changes of format, such as those from setAlign; with the text
    // unchanged they end here.
    if (now == old) return;
    lastText_ = now;
    // The changed stretch: what lies between the common start and end.
    int pre = 0;
    const int maxPre = int(std::min(old.size(), now.size()));
    while (pre < maxPre && old[pre] == now[pre]) ++pre;
    // The common end may not reach into the common start. From "aa" to "aaa" the start takes 2,
    // which leaves 0 for the end, so one "a" is reported as inserted at position 3.
    int suf = 0;
    while (suf < maxPre - pre && old[old.size() - 1 - suf] == now[now.size() - 1 - suf]) ++suf;
    TextInputEvent e;
    e.phase = QStringLiteral("editing");
    e.text = now;
    e.oldText = old;
    // Positions count from 1. From "hallo" to "hello" pre is 1 and suf is 3, which gives
    // startPosition 2, numDeleted 1 and newCharacters "e".
    e.startPosition = pre + 1;
    e.numDeleted = int(old.size()) - pre - suf;
    e.newCharacters = now.mid(pre, now.size() - pre - suf);
    notify(e);
}

// The filter just watches: it hands back the base class's answer, so the widget still handles each
// event itself.
bool TextField::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        focusChanged(true);
        break;
    case QEvent::FocusOut:
        focusChanged(false);
        break;
    case QEvent::KeyPress:
        // In a multi-line field Return starts a new line, so "submitted" comes from one-line
        // fields alone. It is sent on the key press and so does not depend on the validator, as
        // QLineEdit::returnPressed would.
        if (line_) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                TextInputEvent e;
                e.phase = QStringLiteral("submitted");
                e.text = text();
                notify(e);
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
