// What the screens tell the usage log.
export interface UsageTaps {
  tap(action: string): void;
  changed(setting: string, value: unknown): void;
  // A lecture that could not be loaded, with why.
  lectureUnavailable(reason: string, status: number | null): void;
  // The account is gone: nothing of it is reported any more.
  forget(): void;
}
