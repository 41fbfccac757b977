#pragma once

// Makes every value type that travels in queued signals between threads known
// to Qt's meta-type system under the names the signals and slots use. Called
// once by main on the GUI thread, before any worker thread or queued
// connection exists; the registrations last for the whole process.
void registerMetaTypes();
