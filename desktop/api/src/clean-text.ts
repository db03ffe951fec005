// Clean text: what the service stores and what the UI sends. NUL characters go first, then every unpaired UTF-16
// surrogate becomes U+FFFD, so that the text is well formed for every JSON peer.
export function cleanText(text: string): string {
  return text.replaceAll("\u0000", "").toWellFormed();
}

// The first `max_units` UTF-16 code units of `text`, one fewer when the cut would split a surrogate pair.
export function cutUtf16(text: string, max_units: number): string {
  if (text.length <= max_units) return text;
  const last = text.charCodeAt(max_units - 1);
  const splitsPair = last >= 0xd800 && last <= 0xdbff;
  return text.slice(0, splitsPair ? max_units - 1 : max_units);
}
