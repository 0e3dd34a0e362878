// shell/updater
