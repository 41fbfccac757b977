#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

// A short sound the shell plays for an engine's request (the engines only
// emit a signal). Without an audio output device nothing is loaded and play()
// does nothing, so a machine without sound never sees a device error.
// GUI thread only.
class SoundEffectPlayer : public QObject
{
    Q_OBJECT

public:
    // path relative to the working directory, as the client's sounds/ folder.
    SoundEffectPlayer(const QString &path, double volume, QObject *parent = nullptr);

    // Whether an audio output device existed when the player was made.
    bool isAudible() const { return m_effect != nullptr; }

public slots:
    void play();

private:
    QSoundEffect *m_effect = nullptr;
};
