import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import type { Preferences } from "@tarvik/api/records";
import {
  EMPTY_NAME_FORM,
  editNameField,
  formFromName,
  nameFromForm,
  withoutSpelling,
  withSpelling,
  type NameField,
  type NameForm,
} from "../setup/name-form";

// The student's name, its spellings and what happens when they are called on, as the service keeps them.

export type Sensitivity = Preferences["sensitivity"];

export interface NameState {
  status: "loading" | "ready" | "unavailable";
  form: NameForm;
  nameStatus: string | null;
  sensitivity: Sensitivity;
  sensitivityStatus: string | null;
}

export const SETTINGS_SAVE_FAILED = "Could not save. Check the connection and try again.";

export interface NameModelOptions {
  api: Pick<ApiClient, "getName" | "putName" | "getPreferences" | "putPreferences">;
  // After a name was saved: the identity and the home page read it again.
  onSaved?: () => void;
  onSensitivity?: (value: Sensitivity) => void;
}

const recordText = (form: NameForm) => JSON.stringify(nameFromForm(form));

export class NameModel {
  readonly store: StoreApi<NameState> = createStore<NameState>(() => ({
    status: "loading",
    form: { ...EMPTY_NAME_FORM },
    nameStatus: null,
    sensitivity: "name",
    sensitivityStatus: null,
  }));
  private edits = 0;
  private lastSaved: string | null = null;
  private saves: Promise<void> = Promise.resolve();

  constructor(private readonly options: NameModelOptions) {}

  private get state() {
    return this.store.getState();
  }

  async load() {
    const editsAtStart = this.edits;
    await this.saves;
    try {
      const [name, preferences] = await Promise.all([this.options.api.getName(), this.options.api.getPreferences()]);
      const form = formFromName(name.name);
      this.lastSaved = recordText(form);
      // Edits made while loading stay.
      if (this.edits === editsAtStart) this.store.setState({ status: "ready", form, sensitivity: preferences.sensitivity });
      else this.store.setState({ status: "ready" });
    } catch {
      this.store.setState({ status: this.state.status === "ready" ? "ready" : "unavailable" });
    }
  }

  editName(field: NameField, text: string) {
    this.edits++;
    this.store.setState({ form: editNameField(this.state.form, field, text), nameStatus: null });
  }

  addSpelling(text: string) {
    this.edits++;
    this.store.setState({ form: withSpelling(this.state.form, text) });
    return this.saveName();
  }

  removeSpelling(text: string) {
    this.edits++;
    this.store.setState({ form: withoutSpelling(this.state.form, text) });
    return this.saveName();
  }

  // Saves run one after another; each sends the form as it is then, and only when it changed.
  saveName(): Promise<void> {
    const save = async () => {
      const record = nameFromForm(this.state.form);
      const text = JSON.stringify(record);
      if (!record || text === this.lastSaved || this.state.status !== "ready") return;
      try {
        await this.options.api.putName(record);
        this.lastSaved = text;
        this.store.setState({ nameStatus: null });
        this.options.onSaved?.();
      } catch {
        this.store.setState({ nameStatus: SETTINGS_SAVE_FAILED });
      }
    };
    this.saves = this.saves.then(save);
    return this.saves;
  }

  async chooseSensitivity(value: Sensitivity) {
    const before = this.state.sensitivity;
    this.store.setState({ sensitivity: value, sensitivityStatus: null });
    this.options.onSensitivity?.(value);
    try {
      await this.options.api.putPreferences({ sensitivity: value });
    } catch {
      this.store.setState({ sensitivity: before, sensitivityStatus: SETTINGS_SAVE_FAILED });
    }
  }
}
