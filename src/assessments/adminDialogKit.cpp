#include "assessments/adminDialogKit.h"

#include "core/appStrings_lib.h"
#include "core/utils.h"

#include <algorithm>

namespace assessments {

QString listRowText(const QString& name, int, const AppStrings* strings) {
    return strings ? strings->GetAppString(name) : name;
}

QStringList sortedIgnoringCase(QStringList names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

const QStringList& appOwnFileNames() {
    static const QStringList names;
    return names;
}

bool isAppOwnFileName(const QString&) { return false; }

} // namespace assessments
