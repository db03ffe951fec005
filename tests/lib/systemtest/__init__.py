"""The system tests' library: what the tests that drive the real tarvik-desktop share. The tests run through
tests/lib/desktop-test, which puts this folder's parent on PYTHONPATH.
  waiting    wait_for, expect_equal and the bound every wait shares; run_test for a test's main()
  program    the built program and its tools, a second start, the program's processes
  webdriver  a W3C WebDriver client for WebKitWebDriver, and finding and clicking elements by XPath
  page       the program's page bridge: commands, events, the page's other windows
  x11        the program's windows as the X server shows them, screenshots of the screen
  devserver  the development server and the session stand-in, and what they recorded
  lecture    lectures: their options, their reports, speech played into the room, the audio received"""
