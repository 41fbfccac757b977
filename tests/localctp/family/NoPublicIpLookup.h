#pragma once

#include "util/StringUtil.h"

#include <QFile>
#include <QTemporaryDir>

// No IP lookup service runs in these tests: a configuration whose lookup
// port is invalid makes the adapters' login use "0.0.0.0" at once, without
// a network request.
class NoPublicIpLookup
{
public:
    void use()
    {
        const QString config = dir.filePath("DefaultConfig.ini");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Service]\nIpLookupPort=0\n");
        file.close();
        StringUtil::setPublicIPLookupSource(config, 200);
    }

private:
    QTemporaryDir dir;
};
