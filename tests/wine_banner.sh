# Sourced by the end-to-end runs under Wine, which define fail. The banner
# names the host it runs on and the help that host has; linux_banner FILE...
# turns the Windows banner of each transcript into the Linux one, so that
# the rest of it compares byte for byte with the native run's, and fails a
# transcript that shows the Linux banner under Wine.
linux_banner() {
  cr=$(printf '\r')
  for transcript in "$@"; do
    [ -f "$transcript" ] || continue
    if grep -q 'free software for Linux' "$transcript"; then
      fail "$transcript: the banner names Linux under Wine"
    fi
    sed -i \
      -e "s/^KESTRAMO: free software for Windows, under the MIT License$cr\$/KESTRAMO: free software for Linux, under the MIT License$cr/" \
      -e "s/^Help: run kestramo --help$cr\$/Help: README.md and KESTRAMO.DOC, or run kestramo --help$cr/" \
      -e "s/^Manual: KESTRAMO.DOC, beside kestramo.exe$cr\$/Manual page: man kestramo$cr/" \
      "$transcript"
  done
}
