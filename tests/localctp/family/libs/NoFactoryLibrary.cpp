// A vendor library that lacks the factory export: the loader must refuse it.
extern "C" __attribute__((visibility("default"))) int VorbekNotTheFactory()
{
    return 0;
}
