// The shell's plugins, one file each. Every function adds its plugin's commands to the router;
// the router's register_* members call them in the order the program registers them.
#pragma once

#include <memory>

namespace cvv::shell {

class FsScope;
class IpcRouter;
class Updater;
struct AppConfig;

// The shell's own areas, always there.
void register_app_plugin(IpcRouter& router, const AppConfig& config);
void register_event_plugin(IpcRouter& router);
void register_webview_plugin(IpcRouter& router);
void register_window_plugin(IpcRouter& router);

// The plugins run registers.
void register_opener_plugin(IpcRouter& router, FsScope& scope);
void register_clipboard_manager_plugin(IpcRouter& router);
void register_fs_plugin(IpcRouter& router, FsScope& scope);
void register_notification_plugin(IpcRouter& router);
void register_dialog_plugin(IpcRouter& router, FsScope& scope);

// Registered later by the setup hook.
void register_process_plugin(IpcRouter& router);
void register_updater_plugin(IpcRouter& router, std::shared_ptr<Updater> updater);

}  // namespace cvv::shell
