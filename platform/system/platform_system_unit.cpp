// platform/system
