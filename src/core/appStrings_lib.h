#pragma once
// The app's one table of user-visible texts and its lookup. Each key has an
// English and a Japanese text; a key the table lacks is shown as written,
// which many screens rely on by passing their display text as the key.
#include <QHash>
#include <QString>
#include <QStringList>

class AppStrings {
public:
    struct Texts {
        QString en;
        QString ja;
    };

    // portalHost: host name of the maker's web portal (a setting), named in
    // the log-in and log-out texts.
    explicit AppStrings(const QString& portalHost, QString language = QStringLiteral("en"));

    // The key's text in the current language (even when that text is empty),
    // else its English text; a key without a record comes back unchanged, and
    // no key (a null text) gives no text.
    QString GetAppString(const QString& key) const;

    const QString& language() const { return language_; }
    void setLanguage(const QString& language) { language_ = language; }

    // Every key, in table order.
    const QStringList& keys() const { return keys_; }
    // The record of a key, or nullptr.
    const Texts* record(const QString& key) const;

private:
    QString language_;
    QStringList keys_;
    QHash<QString, Texts> table_;
};
