// Each dialog-page plug-in's parameter interface has one get/put pair per
// field, in field order. A plug-in lists its fields once as X(index, Name)
// and these macros declare the pairs in its interface and forward them to
// the effect core in its filter.
#pragma once

#define VELMORA_DECLARE_PARAMETER_PAIR(index, name)                      \
  virtual HRESULT STDMETHODCALLTYPE Get##name(int* value) = 0;           \
  virtual HRESULT STDMETHODCALLTYPE Put##name(int value) = 0;

#define VELMORA_IMPLEMENT_PARAMETER_PAIR(index, name)                                     \
  HRESULT STDMETHODCALLTYPE Get##name(int* value) override { return GetField(index, value); } \
  HRESULT STDMETHODCALLTYPE Put##name(int value) override { return PutField(index, value); }
