// Qt hands the session manager's save requests to two signals and its die to a quit event.
#include "platform/forms/DesktopSession.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

namespace platform::forms {
namespace {

// Eats every quit the application is sent: the first runs the stop, once the die's handling
// has returned to the session manager's connection.
class QuitWatch : public QObject {
public:
    QuitWatch(QObject& owner, std::function<void()> stop) : QObject(&owner), stop_(std::move(stop)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
        if (!stopping_) {
            stopping_ = true;
            QTimer::singleShot(0, this, stop_);
        }
        return true;
    }

private:
    std::function<void()> stop_;
    bool stopping_ = false;
};

}  // namespace

void stayOutOfSessionRestore() {
#if QT_CONFIG(sessionmanager)
    // Both requests carry the properties the manager keeps; either can come first.
    const auto never = [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        manager.setRestartCommand({QCoreApplication::applicationFilePath()});
    };
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp, never, Qt::DirectConnection);
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, qGuiApp, never, Qt::DirectConnection);
#endif
}

void stopAtSessionEnd(QObject& owner, std::function<void()> stop) { new QuitWatch(owner, std::move(stop)); }

}  // namespace platform::forms
