import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { ImportModel, type ImportApi, type ReturnSource } from "../import/import-model";
import type { Platform } from "../platform/bridge";
import { MICROPHONE_SETTINGS_ADDRESSES } from "../platform/links";
import {
  EMPTY_NAME_FORM,
  editNameField,
  nameFromForm,
  withoutSpelling,
  withSpelling,
  type NameField,
  type NameForm,
} from "./name-form";
import { logFailure } from "../platform/page-log";

// The first-run walk: the name, microphone access, classes from the course system, and a closing screen.

export const SETUP_STEPS = ["name", "hearing", "canvas", "ready"] as const;
export type SetupStep = (typeof SETUP_STEPS)[number];
export type MicrophoneAccess = "ask" | "asking" | "granted" | "denied" | "unsupported";

export interface SetupState {
  step: SetupStep;
  form: NameForm;
  saving: boolean;
  status: string | null;
  microphone: MicrophoneAccess;
  imported: number;
}

export const SETUP_SAVE_FAILED = "Could not save it. Check the connection and try again.";

export interface SetupModelOptions {
  api: Pick<ApiClient, "putName"> & ImportApi;
  platform: Pick<Platform, "os" | "capture" | "links" | "deepLinks">;
  // Ends the set-up: the main root resolves the identity again.
  onFinish: () => void;
  returns?: ReturnSource;
}

const initialState = (): SetupState => ({
  step: "name",
  form: { ...EMPTY_NAME_FORM },
  saving: false,
  status: null,
  microphone: "ask",
  imported: 0,
});

function microphoneAnswer(answer: unknown): MicrophoneAccess {
  return answer === "granted" || answer === "unsupported" ? answer : "denied";
}

// Linux desktops have no microphone-privacy page to open: there a refusal means no microphone could be opened.
export function microphoneSettingsAddress(os: Platform["os"]): string | null {
  if (os === "linux") return null;
  return os === "windows" ? MICROPHONE_SETTINGS_ADDRESSES[1] : MICROPHONE_SETTINGS_ADDRESSES[0];
}

export class SetupModel {
  readonly store: StoreApi<SetupState> = createStore<SetupState>(initialState);
  readonly canvas: ImportModel;

  constructor(private readonly options: SetupModelOptions) {
    this.canvas = new ImportModel({
      api: options.api,
      openLink: (url) => options.platform.links.open(url),
      deepLinks: options.platform.deepLinks,
      ...(options.returns ? { returns: options.returns } : {}),
      onImported: (classes) => {
        if (this.state.step === "canvas") this.store.setState({ imported: classes.length, step: "ready" });
      },
    });
  }

  get os() {
    return this.options.platform.os;
  }

  private get state() {
    return this.store.getState();
  }

  editName(field: NameField, text: string) {
    this.store.setState({ form: editNameField(this.state.form, field, text), status: null });
  }

  addSpelling(text: string) {
    this.store.setState({ form: withSpelling(this.state.form, text), status: null });
  }

  removeSpelling(text: string) {
    this.store.setState({ form: withoutSpelling(this.state.form, text), status: null });
  }

  async saveName() {
    const record = nameFromForm(this.state.form);
    if (!record || this.state.saving) return;
    this.store.setState({ saving: true, status: null });
    try {
      await this.options.api.putName(record);
      this.store.setState({ saving: false, step: "hearing" });
    } catch {
      this.store.setState({ saving: false, status: SETUP_SAVE_FAILED });
    }
  }

  async allowMicrophone() {
    if (this.state.microphone === "asking") return;
    this.store.setState({ microphone: "asking" });
    let access: MicrophoneAccess;
    try {
      access = microphoneAnswer(await this.options.platform.capture.requestMicrophone());
    } catch {
      access = "denied";
    }
    this.store.setState({ microphone: access });
  }

  openMicrophoneSettings() {
    const address = microphoneSettingsAddress(this.options.platform.os);
    if (address !== null) this.options.platform.links.open(address).catch(logFailure("open a link"));
  }

  next() {
    const at = SETUP_STEPS.indexOf(this.state.step);
    if (at === SETUP_STEPS.length - 1) this.options.onFinish();
    else this.store.setState({ step: SETUP_STEPS[at + 1]! });
  }

  back() {
    const at = SETUP_STEPS.indexOf(this.state.step);
    if (at > 0) this.store.setState({ step: SETUP_STEPS[at - 1]! });
  }
}
