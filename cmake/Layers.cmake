# The layers, lowest first: a file includes headers of its own layer and of the layers before
# it, never of one after it. tests/, bench/ and fuzz/ may include any layer. The build adds
# the layers in this order, and the test "layers" (cmake/CheckLayers.cmake) checks every
# include against it.
set(FUND_LAYERS
  platform/data
  platform/sheets
  platform/ui
  platform/print
  hostlibs/qxlib
  hostlibs/qxfa
  hostlibs/qxcommon
  module
  fundhost)
