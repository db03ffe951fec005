// PKCE (RFC 7636): a random verifier and its S256 challenge, both Base64url without padding.

export interface PkcePair {
  verifier: string;
  challenge: string;
}

export function base64url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export async function challengeFor(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64url(new Uint8Array(digest));
}

// 32 bytes from the platform's secure random source give a 43-character verifier.
export async function pkcePair(random: (bytes: Uint8Array) => Uint8Array = (bytes) => crypto.getRandomValues(bytes)): Promise<PkcePair> {
  const verifier = base64url(random(new Uint8Array(32)));
  return { verifier, challenge: await challengeFor(verifier) };
}
