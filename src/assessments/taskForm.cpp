#include "assessments/taskForm.h"

#include "platform/platform.h"

namespace assessments {

QJsonObject builtInTaskForm() { return {}; }
bool isUsableTaskForm(const QJsonObject&) { return false; }
QString unansweredHeadingText(const QString& heading) { return heading; }
QJsonObject buildFormResponse(const QJsonObject&, const std::map<QString, QString>&, const QString&, const QString&,
                              const QDateTime&, const std::optional<QVariant>&) {
    return {};
}

TaskFormScene::TaskFormScene(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}
TaskFormScene::~TaskFormScene() = default;
void TaskFormScene::create(plat::Group&, const QVariantMap&) {}
void TaskFormScene::destroy() {}

TaskForm::TaskForm(Deps deps) : deps_(deps) {}
TaskForm::~TaskForm() = default;
bool TaskForm::show(Params params) {
    pending_ = std::move(params.callback);
    return false;
}
void TaskForm::submitted() {
    auto fn = std::move(pending_);
    pending_ = {};
    if (fn) fn();
}

} // namespace assessments
