/*
 * Implements the simulated timer and converter registers: the timer keeps a base count and the
 * time its interval began, and works out the live count from the elapsed nanoseconds on each read;
 * the converter holds its code and the time it becomes ready.
 */
#include "instrument/sim/simmodules.h"

void SimTimerModule::stop(qint64 now)
{
    // Folds the elapsed steps into base_ before running_ goes false, so the stopped count keeps
    // its value.
    base_ = count(now);
    since_ = now;
    running_ = false;
}

void SimTimerModule::start(qint64 now)
{
    if (running_)
        return;
    since_ = now;
    running_ = true;
}

void SimTimerModule::clear(qint64 now)
{
    base_ = 0;
    since_ = now;
}

quint32 SimTimerModule::count(qint64 now) const
{
    if (!running_ || frozen_ || now <= since_)
        return base_;
    // The counter wraps modulo 2^32 like the hardware's.
    return base_ + static_cast<quint32>(static_cast<quint64>((now - since_) / StepNs));
}

void SimTimerModule::setFrozen(bool frozen, qint64 now)
{
    base_ = count(now);
    since_ = now;
    frozen_ = frozen;
}

void SimConverterModule::startConversion(int code, qint64 readyAt)
{
    code_ = code;
    readyAt_ = readyAt;
}

quint8 SimConverterModule::readStatus(qint64 now) const
{
    const quint8 status = busy(now) ? 0xF0 : 0x00;
    // For example, code 0xA37 while busy reads 0xFA: the busy nibble over code bits 8-11.
    return static_cast<quint8>(status | ((code_ >> 8) & 0x0F));
}
