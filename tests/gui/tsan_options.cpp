// Qt is not built with thread sanitizer: the locks around its own data (the
// posted-event queues that curves' update threads post to, among them) are
// invisible to it, while the copies Qt makes under them are seen through
// the sanitizer's interceptors. Only accesses from instrumented code count
// here; synchronisation through Qt's calls is still followed.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
