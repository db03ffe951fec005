// The microphone-privacy settings pages of the two desktop systems the UI knows.
export const MICROPHONE_SETTINGS_ADDRESSES = [
  "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
  "ms-settings:privacy-microphone",
] as const;

export function isWebLink(text: string): boolean {
  return /^https?:\/\//i.test(text) || (MICROPHONE_SETTINGS_ADDRESSES as readonly string[]).includes(text);
}
