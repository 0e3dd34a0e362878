// platform/x11
