// Linked into every fuzz target: the logs are kept quiet, as a refusal logs
// and the fuzzer's speed would go to writing lines no one reads.
#include <easylogging++.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
    return 0;
}
