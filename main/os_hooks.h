// Joins the operating-system interfaces to this platform's drivers by filling
// their creator hooks: threads, mutexes and semaphores over SDL; files,
// directories and TCP clients over POSIX. Start-up calls it once, before
// anything creates one of these objects.
#pragma once

void install_os_hooks();
