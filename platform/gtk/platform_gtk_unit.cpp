// platform/gtk
