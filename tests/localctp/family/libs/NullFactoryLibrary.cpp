// A vendor library whose factory makes no API object: the adapter must treat
// that as a failed load.
extern "C" __attribute__((visibility("default"))) void *CreateFtdcTraderApi(const char *)
{
    return nullptr;
}
