#include "common/linux/threading.h"

#include <unistd.h>

void SleepMs(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const int seconds = milliseconds / 1000;
    const int micros = (milliseconds % 1000) * 1000;
    if (seconds > 0)
        sleep(seconds);
    if (micros > 0)
        usleep(micros);
}
