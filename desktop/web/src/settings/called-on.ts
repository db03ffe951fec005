import type { DeviceSettings } from "../platform/settings";
import type { Sensitivity } from "./name-model";

// What happens when the student is called on: one choice made of the service's sensitivity and this computer's
// on-name view.

export type CalledOn = "off" | "card" | "freeze";

export function calledOnShown(sensitivity: Sensitivity, onName: DeviceSettings["onName"]): CalledOn {
  if (sensitivity === "off") return "off";
  return onName === "freeze" ? "freeze" : "card";
}

export interface CalledOnTargets {
  sensitivity: Sensitivity;
  onName: DeviceSettings["onName"];
  chooseSensitivity(value: Sensitivity): unknown;
  chooseOnName(view: DeviceSettings["onName"]): unknown;
}

// A sensitivity of "name+questions" stays: it already listens for the name.
export function chooseCalledOn(choice: CalledOn, targets: CalledOnTargets) {
  if (choice === "off") {
    if (targets.sensitivity !== "off") targets.chooseSensitivity("off");
    return;
  }
  if (targets.sensitivity === "off") targets.chooseSensitivity("name");
  const view = choice === "freeze" ? "freeze" : "notch";
  if (targets.onName !== view) targets.chooseOnName(view);
}
