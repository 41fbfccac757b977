/*
 * Creates the effect only when an audio output is found, so a null m_effect is what turns play()
 * into a no-op.
 */
#include "form/SoundEffectPlayer.h"

#include <QAudioDeviceInfo>
#include <QSoundEffect>
#include <QUrl>

SoundEffectPlayer::SoundEffectPlayer(const QString &path, double volume, QObject *parent)
    : QObject(parent)
{
    if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
        return;
    m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(path));
    m_effect->setVolume(volume);
}

void SoundEffectPlayer::play()
{
    if (m_effect)
        m_effect->play();
}
