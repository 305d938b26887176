// Base of every test that drives the assembled program's windows: a fresh
// program for each test function, and after it the check that no question
// came without a scripted answer (an unexpected prompt fails the test).
#pragma once

#include "programfixture.h"

#include <QObject>
#include <QTest>
#include <memory>

class WindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<ProgramFixture> fx;
    TSDIAppForm& w() { return fx->main(); }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        const std::unique_ptr<ProgramFixture> done = std::move(fx);
        QVERIFY2(done->prompts.unexpected.isEmpty(),
                 qPrintable("unexpected prompts: " + done->prompts.unexpected.join(", ")));
    }
};
